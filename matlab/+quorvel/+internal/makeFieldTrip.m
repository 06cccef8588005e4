function [data, event] = makeFieldTrip(rec, trials, pieces, whole, labels, mneTypes, matUnits, coils, annotations)
% FieldTrip's raw-data structure of a loaded recording: one trial per
% stretch without missing samples (TRIALS, already in SI units), sample
% numbers counted from 1 at the recording's first sample WHOLE(1) as
% FieldTrip's readers count them, times in seconds from that sample; the
% header describes the whole recording on disk. EVENT holds the trigger
% events of the event list and the annotations, by sample.
  origin = whole(1);
  fs = rec.fsample;
  destinations = [pieces.destination];
  sampleinfo = zeros(numel(trials), 2);
  times = cell(1, numel(trials));
  for d = 1:numel(trials)
    inside = pieces(destinations == d);
    sampleinfo(d, 1) = inside(1).sample - origin + 1;
    sampleinfo(d, 2) = sampleinfo(d, 1) + size(trials{d}, 2) - 1;
    times{d} = (sampleinfo(d, 1) - 1 + (0:size(trials{d}, 2) - 1)) / fs;
  end
  hdr = struct('Fs', fs, 'nChans', numel(labels), 'label', {labels}, ...
               'chantype', {quorvel.internal.fieldTripTypes(mneTypes, coils, labels)}, ...
               'chanunit', {quorvel.internal.fieldTripUnits(matUnits)}, ...
               'nSamples', whole(2) - whole(1) + 1, 'nSamplesPre', 0, 'nTrials', 1);
  data = struct('label', {rec.label}, 'trial', {trials}, 'time', {times}, 'sampleinfo', sampleinfo, ...
                'fsample', fs, 'hdr', hdr);
  event = makeEvents(rec.events, annotations, origin, fs, triggerChannel(labels, mneTypes));
end

function event = makeEvents(list, annotations, origin, fs, channel)
  count = size(list, 1) + numel(annotations.onset);
  event = struct('type', cell(1, count), 'sample', [], 'value', [], 'offset', [], 'duration', []);
  for k = 1:size(list, 1)
    event(k).type = channel;
    event(k).sample = list(k, 1) - origin + 1;
    event(k).value = list(k, 3);
  end
  for k = 1:numel(annotations.onset)
    at = size(list, 1) + k;
    event(at).type = 'annotation';
    event(at).sample = round(annotations.onset(k) * fs) + 1;
    event(at).value = annotations.label{k};
    event(at).offset = 0;
    event(at).duration = round(annotations.duration(k) * fs);
  end
  if count
    [~, order] = sort([event.sample]);
    event = event(order);
  end
end

function channel = triggerChannel(labels, mneTypes)
% The channel whose changes an event list records: the one MNE-Python takes
% by default, else the first stimulus channel.
  channel = 'trigger';
  for candidate = {'STI101', 'STI 101', 'STI 014', 'STI014'}
    if any(strcmp(labels, candidate{1}))
      channel = candidate{1};
      return
    end
  end
  stim = find(strcmp(mneTypes, 'stim'), 1);
  if ~isempty(stim)
    channel = labels{stim};
  end
end
