function [rec, event] = load(name, varargin)
% QUORVEL.LOAD  A recording that quorvel converted into MAT-files, joined.
%
%   rec = quorvel.load('run1.mat')
%   rec = quorvel.load('run1_03.mat')    any numbered part, or 'run1.fif', 'run1.fif.gz'
%
% finds every part of the FIFF file's conversion and every file of a split
% set, as the Manifest of each MAT-file names them, checks that the parts of
% each file come from one conversion run, that none is missing and that the
% files are of one measurement, and joins their samples. Options, as
% name/value pairs:
%
%   'channels', {'MEG 0113', 'EEG 001'}   only these rows, in this order
%   'seconds', [t0 t1]                    only the samples whose time lies within,
%                                         read only from the parts that hold them
%   'fill', NaN                           put this value where a data skip lost
%                                         samples, so columns line up with samples
%   'fieldtrip'                           return FieldTrip's raw-data structure,
%                                         and its event structure as a second output
%
% rec has the fields data (channels x samples, double, in the units of
% unit), time (seconds: sample number / fsample), label, type, unit, coil,
% fsample, first_sample, gaps (column after which samples are missing, how
% many), annotations (onset on the axis of time, duration, label), events
% (sample, previous value, new value), dig (points, kind, number),
% meas_date_utc, meg2head and head2mri (4 x 4, [] when absent), bads and
% files. A set that cannot be joined is refused with an error of identifier
% 'quorvel:load' that names the files.
  options = parseOptions(varargin);
  chain = quorvel.internal.findRecording(name);
  parts = cellfun(@(c) c.parts, chain, 'UniformOutput', false);
  parts = [parts{:}];
  first = parts(1);
  rows = chooseRows(first.labels, options.channels);
  every = listPieces(parts);
  window = chooseSamples(options.seconds, first.sfreq);
  pieces = clip(every, window, options.seconds, first.sfreq);
  filled = ~isempty(options.fill);
  [pieces, gaps, widths] = place(pieces, filled, options.fieldtrip);

  read = quorvel.internal.rules('read');
  measurement = quorvel.internal.readVariables(first.mat, read.measurement);
  for required = read.measurementRequired(:)'
    if ~isfield(measurement, required{1})
      quorvel.internal.refuse('noVariable', 'path', first.path, 'variable', required{1});
    end
  end
  units = measurement.ChanUnits(:);
  scale = ones(numel(rows), 1);
  if options.fieldtrip
    [~, scale] = quorvel.internal.fieldTripUnits(units(rows));
  end
  data = readPieces(parts, pieces, rows, scale, gaps, widths, options.fill);

  rec = struct();
  rec.data = data{1};
  rec.time = sampleNumbers(pieces, filled) / first.sfreq;
  rec.label = first.labels(rows)';
  types = measurement.ChanTypes(:);
  rec.type = types(rows);
  rec.unit = units(rows);
  coil = double(measurement.CoilTypes(:));
  rec.coil = coil(rows);
  rec.fsample = first.sfreq;
  rec.first_sample = pieces(1).sample;
  rec.gaps = reshape(gaps, [], 2);
  windowHeld = [];
  if ~isempty(options.seconds)
    windowHeld = [pieces(1).sample, pieces(end).sample + pieces(end).count - 1];
  end
  [rec.annotations, storedOnsets] = readAnnotations(chain, first, windowHeld);
  rec.events = readEvents(chain, windowHeld);
  rec.dig = readPoints(first.path, measurement);
  rec.meas_date_utc = '';
  if isfield(measurement, 'MeasDateUTC')
    rec.meas_date_utc = char(measurement.MeasDateUTC);
  end
  rec.meg2head = readTransformation(first.path, measurement, 'MEG2HEAD');
  rec.head2mri = readTransformation(first.path, measurement, 'HEAD2MRI');
  rec.bads = readBads(measurement, first.labels);
  rec.files = {parts.path}';

  event = [];
  if options.fieldtrip
    whole = [every(1).sample, every(end).sample + every(end).count - 1];
    [rec, event] = quorvel.internal.makeFieldTrip(rec, data, pieces, whole, first.labels(:), types, units, ...
                                                  coil, storedOnsets);
  end
end

function options = parseOptions(arguments)
  options = struct('channels', {{}}, 'seconds', [], 'fill', [], 'fieldtrip', false);
  k = 1;
  while k <= numel(arguments)
    key = arguments{k};
    if ~ischar(key)
      error('quorvel:usage', 'quorvel.load: option %d is not a name', k);
    end
    switch lower(key)
      case 'fieldtrip'
        options.fieldtrip = true;
        k = k + 1;
        continue
      case {'channels', 'seconds', 'fill'}
        if k == numel(arguments)
          error('quorvel:usage', 'quorvel.load: ''%s'' needs a value', key);
        end
        value = arguments{k + 1};
      otherwise
        error('quorvel:usage', 'quorvel.load: unknown option ''%s''', key);
    end
    switch lower(key)
      case 'channels'
        if ischar(value) || isstring(value)
          value = cellstr(value);
        end
        if ~iscellstr(value)
          error('quorvel:usage', 'quorvel.load: ''channels'' must be channel names (a cell of char)');
        end
        options.channels = value;
      case 'seconds'
        if ~isnumeric(value) || numel(value) ~= 2 || any(~isfinite(value)) || value(1) > value(2)
          error('quorvel:usage', 'quorvel.load: ''seconds'' must be two finite times [t0 t1], t0 <= t1');
        end
        options.seconds = double(value(:)');
      case 'fill'
        if ~isnumeric(value) || ~isscalar(value)
          error('quorvel:usage', 'quorvel.load: ''fill'' must be one number (NaN, say)');
        end
        options.fill = double(value);
    end
    k = k + 2;
  end
end

function rows = chooseRows(labels, channels)
  if isempty(channels)
    rows = 1:numel(labels);
    return
  end
  [known, rows] = ismember(channels, labels);
  if ~all(known)
    quorvel.internal.refuse('unknownChannels', 'channels', quoted(channels(~known)));
  end
  [distinct, at] = unique(channels, 'stable');
  if numel(distinct) < numel(channels)
    repeated = unique(channels(setdiff(1:numel(channels), at)));
    quorvel.internal.refuse('repeatedChannels', 'channels', quoted(repeated));
  end
  rows = rows(:)';
end

function texts = quoted(channels)
  texts = cellfun(@(c) quorvel.internal.piece('channel', 'name', c), channels(:)', 'UniformOutput', false);
end

function window = chooseSamples(seconds, sfreq)
% The first and last sample number within SECONDS, both included; a time
% this close to a sample names it, so that 12.345 s at 1000 Hz is sample
% 12345 despite rounding in the product.
  tolerance = quorvel.internal.rules('sampleTolerance');
  window = [];
  if ~isempty(seconds)
    window = [ceil(seconds(1) * sfreq - tolerance), floor(seconds(2) * sfreq + tolerance)];
  end
end

function pieces = listPieces(parts)
% The parts' runs of consecutive samples, in order: part, first column
% (from 0), count, sample number. A part that starts before the one ahead
% of it ends cannot be placed.
  pieces = struct('part', {}, 'column', {}, 'count', {}, 'sample', {}, 'target', {}, 'destination', {});
  for p = 1:numel(parts)
    stretches = parts(p).manifest.stretches;
    for k = 1:size(stretches, 1)
      sample = stretches(k, 3);
      if ~isempty(pieces) && sample <= pieces(end).sample + pieces(end).count - 1
        last = pieces(end);
        quorvel.internal.refuse('overlap', 'part', parts(p).name, 'sample', sample, 'column', stretches(k, 1), ...
                                'other', parts(last.part).name, 'last', last.sample + last.count - 1);
      end
      pieces(end + 1) = struct('part', p, 'column', stretches(k, 1) - 1, 'count', stretches(k, 2), ...
                               'sample', sample, 'target', 0, 'destination', 1); %#ok<AGROW>
    end
  end
end

function chosen = clip(pieces, window, seconds, sfreq)
  if isempty(pieces)
    quorvel.internal.refuse('noSample');
  end
  chosen = pieces;
  if isempty(window)
    return
  end
  keep = false(size(pieces));
  for k = 1:numel(pieces)
    start = max(pieces(k).sample, window(1));
    stop = min(pieces(k).sample + pieces(k).count - 1, window(2));
    if start <= stop
      chosen(k).column = pieces(k).column + start - pieces(k).sample;
      chosen(k).count = stop - start + 1;
      chosen(k).sample = start;
      keep(k) = true;
    end
  end
  chosen = chosen(keep);
  if isempty(chosen)
    held = [pieces(1).sample, pieces(end).sample + pieces(end).count - 1] / sfreq;
    quorvel.internal.refuse('noSampleWithin', 'from', seconds(1), 'to', seconds(2), 'heldFrom', held(1), ...
                            'heldTo', held(2));
  end
end

function [pieces, gaps, widths] = place(pieces, filled, perStretch)
% Sets where each piece goes: its destination (one matrix, or for FieldTrip
% one trial per stretch between missing samples) and first column there.
% Returns the gaps in the returned data and the destinations' widths.
  gaps = zeros(0, 2);
  column = 0;
  destination = 1;
  widths = 0;
  for k = 1:numel(pieces)
    if k > 1
      missing = pieces(k).sample - (pieces(k - 1).sample + pieces(k - 1).count);
      if missing
        gaps(end + 1, :) = [column, missing]; %#ok<AGROW>
        if filled
          column = column + missing;
        elseif perStretch
          widths(destination) = column;
          destination = destination + 1;
          column = 0;
        end
      end
    end
    pieces(k).destination = destination;
    pieces(k).target = column;
    column = column + pieces(k).count;
  end
  widths(destination) = column;
end

function data = readPieces(parts, pieces, rows, scale, gaps, widths, fill)
% Reads each needed part's columns where they lie into the destinations; a
% part that holds none of the chosen samples is never read.
  data = arrayfun(@(w) zeros(numel(rows), w), widths, 'UniformOutput', false);
  if ~isempty(fill)
    for k = 1:size(gaps, 1)
      data{1}(:, gaps(k, 1) + (1:gaps(k, 2))) = fill;
    end
  end
  for p = unique([pieces.part])
    part = parts(p);
    factors = part.calibration(rows) ./ scale;
    reader = quorvel.internal.sampleReader(part.samples, rows);
    % A block stays until the next one is read, so that its memory is used
    % again rather than given back and faulted in anew; it is scaled in place.
    block = [];
    for piece = pieces([pieces.part] == p)
      for done = 0:reader.step:piece.count - 1
        count = min(reader.step, piece.count - done);
        block = reader.read(piece.column + done, count);
        block = block .* factors;
        data{piece.destination}(:, piece.target + done + (1:count)) = block;
      end
    end
    reader.close();
  end
end

function numbers = sampleNumbers(pieces, filled)
  if filled
    numbers = pieces(1).sample:(pieces(end).sample + pieces(end).count - 1);
  else
    numbers = cell2mat(arrayfun(@(p) p.sample + (0:p.count - 1), pieces, 'UniformOutput', false));
  end
end

function events = readEvents(chain, window)
% The event lists of every file of the set, each row once, by sample.
  lists = cell(1, numel(chain));
  for c = 1:numel(chain)
    part = chain{c}.parts(1);
    found = quorvel.internal.readVariables(part.mat, quorvel.internal.rules('read', 'events'));
    lists{c} = zeros(0, 3);
    if isfield(found, 'EventList') && ~isempty(found.EventList)
      lists{c} = double(found.EventList);
    end
  end
  events = unique(vertcat(lists{:}), 'rows');
  [~, order] = sort(events(:, 1));
  events = events(order, :);
  if ~isempty(window)
    events = events(events(:, 1) >= window(1) & events(:, 1) <= window(2), :);
  end
  events = reshape(events, [], 3);
end

function [annotations, stored] = readAnnotations(chain, first, window)
% The annotations of every file of the set, each once, by onset: each file
% counts its onsets from its own first sample, so each is moved by that onto
% the axis of time. STORED keeps them counted from the recording's first
% sample.
  table = quorvel.internal.rules();
  resolution = table.annotationResolution;
  onsets = zeros(0, 1);
  durations = zeros(0, 1);
  labels = cell(0, 1);
  for c = 1:numel(chain)
    part = chain{c}.parts(1);
    found = quorvel.internal.readVariables(part.mat, table.read.annotations);
    if ~isfield(found, 'AnnotOnsets')
      continue
    end
    o = double(found.AnnotOnsets(:)) + part.firstSample / part.sfreq;
    d = zeros(0, 1);
    if isfield(found, 'AnnotDurations')
      d = double(found.AnnotDurations(:));
    end
    l = cell(0, 1);
    if isfield(found, 'AnnotLabels')
      l = found.AnnotLabels(:);
    end
    if numel(o) ~= numel(d) || numel(o) ~= numel(l)
      quorvel.internal.refuse('annotationLengths', 'path', part.path);
    end
    for k = 1:numel(o)
      % The files of a set repeat their annotations: one of each, to the resolution.
      if ~any(round(onsets / resolution) == round(o(k) / resolution) & ...
              round(durations / resolution) == round(d(k) / resolution) & strcmp(labels, l{k}))
        onsets(end + 1, 1) = o(k); %#ok<AGROW>
        durations(end + 1, 1) = d(k); %#ok<AGROW>
        labels{end + 1, 1} = l{k}; %#ok<AGROW>
      end
    end
  end
  [onsets, order] = sort(onsets);
  durations = durations(order);
  labels = labels(order);
  if ~isempty(window)
    keep = onsets <= window(2) / first.sfreq & onsets + durations >= window(1) / first.sfreq;
    onsets = onsets(keep);
    durations = durations(keep);
    labels = labels(keep);
  end
  shift = first.firstSample / first.sfreq;
  stored = struct('onset', onsets - shift, 'duration', durations, 'label', {labels});
  annotations = struct('onset', onsets, 'duration', durations, 'label', {labels});
end

function dig = readPoints(path, measurement)
  points = zeros(0, 3);
  kinds = zeros(0, 2);
  if isfield(measurement, 'DigitPts') && ~isempty(measurement.DigitPts)
    points = double(measurement.DigitPts);
  end
  if isfield(measurement, 'DigitKinds') && ~isempty(measurement.DigitKinds)
    kinds = double(measurement.DigitKinds);
  end
  if size(points, 2) ~= 3 || size(kinds, 2) ~= 2 || size(kinds, 1) ~= size(points, 1)
    quorvel.internal.refuse('pointShapes', 'path', path, 'pointRows', size(points, 1), ...
                            'pointColumns', size(points, 2), 'kindRows', size(kinds, 1), 'kindColumns', size(kinds, 2));
  end
  dig = struct('points', points, 'kind', kinds(:, 1), 'number', kinds(:, 2));
end

function matrix = readTransformation(path, measurement, name)
% A 3 x 8 transformation (rotation, translation, then the inverse's) as the
% 4 x 4 matrix of the forward one.
  matrix = [];
  if ~isfield(measurement, name)
    return
  end
  stored = double(measurement.(name));
  if ~isequal(size(stored), [3 8])
    quorvel.internal.refuse('transformationShape', 'path', path, 'variable', name, 'rows', size(stored, 1), ...
                            'columns', size(stored, 2));
  end
  matrix = [stored(:, 1:4); 0 0 0 1];
end

function bads = readBads(measurement, labels)
  if isfield(measurement, 'BadNames')
    bads = measurement.BadNames(:);
    return
  end
  numbers = [];
  if isfield(measurement, 'BadChanl')
    numbers = double(measurement.BadChanl(:));
  end
  numbers = numbers(numbers >= 1 & numbers <= numel(labels));
  bads = labels(numbers);
  bads = bads(:);
end
