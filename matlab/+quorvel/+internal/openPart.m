function part = openPart(path)
% One MAT-file of a converted recording: where its columns lie among the
% recording's samples and what it belongs to. Its raw data stay on disk.
  mat = quorvel.internal.walkElements(path);
  found = quorvel.internal.readVariables(mat, {'FirstSample', 'DataGaps', 'CalXRnge', 'ChanLabels', ...
                                               'SourceFile', 'NextFile', 'MeasId__'});
  for required = {'FirstSample', 'CalXRnge', 'ChanLabels', 'SourceFile', 'MeasId__'}
    if ~isfield(found, required{1})
      quorvel.internal.refuse(['%s: holds no %s; convert its FIFF file again with this version ' ...
                               'of quorvel'], path, required{1});
    end
  end
  raw = mat.elements(strcmp({mat.elements.name}, 'raw_data'));
  if isempty(raw)
    quorvel.internal.refuse('%s: holds no raw_data, so it is not a converted recording', path);
  end
  [~, name, extension] = fileparts(path);
  calibration = double(found.CalXRnge(:));
  part = struct('path', path, 'name', [name extension], 'run', mat.run, 'mat', mat, 'raw', raw(1), ...
                'rows', raw(1).dims(1), 'columns', raw(1).dims(2), ...
                'firstSample', round(double(found.FirstSample(1))), ...
                'calibration', calibration(1:end - 1), 'sfreq', calibration(end), ...
                'sourceFile', textOf(found, 'SourceFile'), 'nextFile', textOf(found, 'NextFile'), ...
                'measId', textOf(found, 'MeasId__'), 'gaps', zeros(0, 2));
  part.labels = found.ChanLabels(:)';
  if isfield(found, 'DataGaps') && ~isempty(found.DataGaps)
    if size(found.DataGaps, 2) ~= 2
      quorvel.internal.refuse('%s: DataGaps is %d x %d, not k x 2', path, size(found.DataGaps));
    end
    part.gaps = double(found.DataGaps);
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
    quorvel.internal.refuse('%s: raw_data has %d rows, but CalXRnge gives %d channels and ChanLabels %d', ...
                            part.path, part.rows, numel(part.calibration), numel(part.labels));
  end
  for k = 1:size(part.gaps, 1)
    if part.gaps(k, 1) < 1 || part.gaps(k, 1) > part.columns || part.gaps(k, 2) < 1
      quorvel.internal.refuse('%s: DataGaps names %d samples missing after column %d of %d', ...
                              part.path, part.gaps(k, 2), part.gaps(k, 1), part.columns);
    end
  end
end
