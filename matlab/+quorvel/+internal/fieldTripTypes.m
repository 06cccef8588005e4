function types = fieldTripTypes(mneTypes, coils, labels)
% FieldTrip's channel type words for a Neuromag-style recording, from the
% channel type words and coil types of the MAT-file: planar gradiometers,
% magnetometers, axial gradiometers of other systems, reference sensors,
% and the trigger channels told apart by their numbers as FieldTrip does
% (STI 101/102 or STI 014-016 digital, the low numbers analogue).
  mneTypes = mneTypes(:);
  types = repmat({'unknown'}, numel(mneTypes), 1);
  same = {'eeg', 'eog', 'ecg', 'emg', 'misc'};
  for k = 1:numel(mneTypes)
    switch mneTypes{k}
      case 'grad'
        if ismember(coils(k), [2 3011 3012 3013 3014 3015])
          types{k} = 'megplanar';
        else
          types{k} = 'megaxial';
        end
      case 'mag'
        if ismember(coils(k), [4002 5001 6001 7001])
          types{k} = 'megaxial';
        else
          types{k} = 'megmag';
        end
      case 'ref_meg'
        types{k} = 'ref';
      case 'resp'
        types{k} = 'respiration';
      case same
        types{k} = mneTypes{k};
    end
  end
  stim = find(strcmp(mneTypes, 'stim'))';
  numbers = nan(1, numel(stim));  % the number a label ends in, NaN for none
  for k = 1:numel(stim)
    token = regexp(labels{stim(k)}, '(\d+)$', 'tokens', 'once');
    if ~isempty(token)
      numbers(k) = str2double(token{1});
    end
  end
  for k = 1:numel(stim)
    types{stim(k)} = triggerType(numbers(k), numbers);
  end
end

function type = triggerType(number, all)
  type = 'other trigger';
  if any(all == 101)
    if number == 101 || number == 102
      type = 'digital trigger';
    elseif number <= 32
      type = 'analog trigger';
    end
  elseif any(all == 14)
    if number >= 14 && number <= 16
      type = 'digital trigger';
    elseif number <= 13
      type = 'analog trigger';
    end
  end
end
