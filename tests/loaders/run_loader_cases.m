function run_loader_cases(directory)
% The MATLAB/Octave loader over every loader case that write_cases.py wrote
% into DIRECTORY: each must give the expected fields (and, with the
% fieldtrip flag, FieldTrip's structure and events) or be refused with an
% error of identifier quorvel:load whose message holds the expected words.
% Each refusal's message is written into DIRECTORY/refusals/CASE.txt, for
% the Python loader's to be compared with. Ends in an error naming the
% failed cases when any failed.
  listing = dir(fullfile(directory, 'cases', '*.mat'));
  mkdir(fullfile(directory, 'refusals'));
  failed = {};
  for entry = listing'
    c = load(fullfile(directory, 'cases', entry.name));
    try
      message = runCase(directory, c);
      if ~isempty(message)
        fid = fopen(fullfile(directory, 'refusals', [entry.name(1:end - 4) '.txt']), 'w');
        fwrite(fid, message);
        fclose(fid);
      end
      fprintf('ok      %s\n', c.title);
    catch failure
      failed{end + 1} = c.title; %#ok<AGROW>
      fprintf('FAILED  %s: %s\n', c.title, failure.message);
    end
  end
  fprintf('%d passed, %d failed\n', numel(listing) - numel(failed), numel(failed));
  if isempty(listing) || ~isempty(failed)
    error('loader cases failed: %s', strjoin(failed, '; '));
  end
end

function message = runCase(directory, c)
  target = fullfile(directory, 'fixtures', c.folder, c.file);
  arguments = {};
  if isfield(c, 'channels')
    arguments = [arguments {'channels', c.channels(:)'}];
  end
  if isfield(c, 'seconds')
    arguments = [arguments {'seconds', c.seconds(:)'}];
  end
  if isfield(c, 'fill')
    arguments = [arguments {'fill', c.fill}];
  end
  if c.fieldtrip
    arguments{end + 1} = 'fieldtrip';
  end
  message = '';
  if isfield(c, 'refusal')
    message = checkRefusal(target, arguments, c.refusal);
  elseif c.fieldtrip
    [data, event] = quorvel.load(target, arguments{:});
    checkFieldTrip(data, event, expectedOf(c));
  else
    checkRecording(quorvel.load(target, arguments{:}), expectedOf(c));
  end
end

function expected = expectedOf(c)
  expected = struct();
  for name = fieldnames(c)'
    if strncmp(name{1}, 'expected_', 9)
      expected.(name{1}(10:end)) = c.(name{1});
    end
  end
end

function message = checkRefusal(target, arguments, words)
  try
    quorvel.load(target, arguments{:});
  catch failure
    message = failure.message;
    assertTrue(strcmp(failure.identifier, 'quorvel:load'), 'refused with identifier %s: %s', ...
               failure.identifier, failure.message);
    for word = words(:)'
      assertTrue(~isempty(strfind(failure.message, word{1})), 'the refusal "%s" does not say "%s"', ...
                 failure.message, word{1});
    end
    return
  end
  error('not refused');
end

function checkRecording(rec, expected)
  % expected field -> the loaded field it describes
  compared = {'data', 'data'; 'time', 'time'; 'label', 'label'; 'type', 'type'; 'unit', 'unit'; ...
              'coil', 'coil'; 'fsample', 'fsample'; 'first_sample', 'first_sample'; 'gaps', 'gaps'; ...
              'annot_onset', 'annotations.onset'; 'annot_duration', 'annotations.duration'; ...
              'annot_label', 'annotations.label'; 'events', 'events'; 'dig_points', 'dig.points'; ...
              'dig_kind', 'dig.kind'; 'dig_number', 'dig.number'; 'meas_date_utc', 'meas_date_utc'; ...
              'meg2head', 'meg2head'; 'head2mri', 'head2mri'; 'bads', 'bads'};
  assertTrue(isfield(expected, 'data'), 'the case expects no data');
  for k = 1:size(compared, 1)
    if isfield(expected, compared{k, 1})
      actual = rec;
      for step = strsplit(compared{k, 2}, '.')
        actual = actual.(step{1});
      end
      checkValue(compared{k, 1}, actual, expected.(compared{k, 1}));
    end
  end
end

function checkFieldTrip(data, event, expected)
  trials = expected.ft_trials;
  assertTrue(numel(data.trial) == size(trials, 1) && numel(data.time) == size(trials, 1), ...
             '%d trials, expected %d', numel(data.trial), size(trials, 1));
  for k = 1:size(trials, 1)
    wanted = expected.data(:, trials(k, 1):trials(k, 2)) ./ expected.ft_scale(:);
    checkValue(sprintf('trial %d', k), data.trial{k}, wanted);
  end
  checkValue('time', [data.time{:}], expected.ft_time);
  checkValue('sampleinfo', data.sampleinfo, expected.ft_sampleinfo);
  checkValue('label', data.label, expected.label);
  checkValue('fsample', data.fsample, expected.fsample);
  hdr = data.hdr;
  checkValue('hdr.Fs', hdr.Fs, expected.fsample);
  checkValue('hdr.label', hdr.label, expected.hdr_label);
  checkValue('hdr.nChans', hdr.nChans, numel(expected.hdr_label));
  checkValue('hdr.chantype', hdr.chantype, expected.hdr_chantype);
  checkValue('hdr.chanunit', hdr.chanunit, expected.hdr_chanunit);
  checkValue('hdr.nSamples', hdr.nSamples, expected.hdr_nsamples);
  checkValue('hdr.nSamplesPre', hdr.nSamplesPre, 0);
  checkValue('hdr.nTrials', hdr.nTrials, 1);
  assertTrue(numel(event) == numel(expected.ev_sample), '%d events, expected %d', numel(event), ...
             numel(expected.ev_sample));
  checkValue('event.type', {event.type}', expected.ev_type);
  checkValue('event.sample', [event.sample], expected.ev_sample);
  for k = 1:numel(event)
    checkValue(sprintf('event(%d).value', k), event(k).value, expected.ev_value{k});
    checkValue(sprintf('event(%d).duration', k), event(k).duration, expected.ev_duration{k});
    checkValue(sprintf('event(%d).offset', k), event(k).offset, expected.ev_offset{k});
  end
end

function checkValue(name, actual, wanted)
  if iscell(wanted) || iscell(actual)
    assertTrue(iscell(actual) && iscell(wanted), '%s: a cell and a non-cell', name);
    assertTrue((isempty(actual) && isempty(wanted)) || isequal(actual(:), wanted(:)), ...
               '%s: {%s}, expected {%s}', name, strjoin(actual(:)', ', '), strjoin(wanted(:)', ', '));
  elseif ischar(wanted) || ischar(actual)
    assertTrue(strcmp(actual, wanted), '%s: "%s", expected "%s"', name, actual, wanted);
  elseif isempty(wanted)
    assertTrue(isempty(actual), '%s: not empty', name);
  else
    assertTrue(isnumeric(actual), '%s: not numeric', name);
    if isvector(wanted) && isvector(actual)
      actual = actual(:);
      wanted = wanted(:);
    end
    assertTrue(isequal(size(actual), size(wanted)), '%s: %s, expected %s', name, mat2str(size(actual)), ...
               mat2str(size(wanted)));
    % Annotation onsets and durations are singles in a FIFF file; readers that
    % add the file's start before or after the rounding differ by this much.
    slack = 0;
    if strncmp(name, 'annot_', 6)
      slack = 1e-6;
    end
    same = (isnan(actual) & isnan(wanted)) | abs(actual - wanted) <= 1e-12 * abs(wanted) + slack;
    bad = find(~same, 1);
    assertTrue(isempty(bad), '%s: element %d is %.17g, expected %.17g', name, bad, actual(bad), wanted(bad));
  end
end

function assertTrue(condition, varargin)
  if ~condition
    error(varargin{:});
  end
end
