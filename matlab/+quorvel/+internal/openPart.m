function part = openPart(path)
% One MAT-file of a converted recording: its Manifest, its channels, and
% where its raw data lie. The raw data stay on disk.
  [manifest, mat] = quorvel.internal.readManifest(path);
  table = quorvel.internal.rules();
  found = quorvel.internal.readVariables(mat, table.read.placement);
  for required = table.read.placement(:)'
    if ~isfield(found, required{1})
      quorvel.internal.refuse('noVariable', 'path', path, 'variable', required{1});
    end
  end
  samples = quorvel.internal.openRawData(mat);
  [~, name, extension] = fileparts(path);
  calibration = double(found.CalXRnge(:));
  sfreq = NaN;
  if ~isempty(calibration)
    sfreq = calibration(end);
  end
  part = struct('path', path, 'name', [name extension], 'manifest', manifest, 'mat', mat, 'samples', samples, ...
                'rows', samples.rows, 'columns', samples.columns, ...
                'calibration', calibration(1:end - 1), 'sfreq', sfreq, 'measId', textOf(found, 'MeasId__'));
  part.labels = found.ChanLabels(:)';
  part.firstSample = 0;
  if ~isempty(manifest.stretches)
    part.firstSample = manifest.stretches(1, 3);
  end
  checkShapes(part);
end

function text = textOf(found, name)
  text = '';
  if isfield(found, name)
    text = char(found.(name));
  end
end

function checkShapes(part)
  if numel(part.calibration) ~= part.rows || numel(part.labels) ~= part.rows
    quorvel.internal.refuse('channelCounts', 'path', part.path, 'rows', part.rows, ...
                            'calibrations', numel(part.calibration), 'labels', numel(part.labels));
  end
  stretches = part.manifest.stretches;
  ends = stretches(:, 1) + stretches(:, 2);
  if isempty(stretches)
    fits = part.columns == 0;
  else
    fits = isequal(stretches(:, 1), [1; ends(1:end - 1)]) && ends(end) == part.columns + 1 && ...
           all(stretches(2:end, 3) >= stretches(1:end - 1, 3) + stretches(1:end - 1, 2));
  end
  if ~fits
    quorvel.internal.refuse('badManifest', 'path', part.path, 'problem', ...
                            quorvel.internal.piece('badStretches', 'columns', part.columns));
  end
end
