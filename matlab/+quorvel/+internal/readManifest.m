function [manifest, mat] = readManifest(path)
% A MAT-file's Manifest, checked to be what the converter writes, and the
% file's walked elements.
  mat = quorvel.internal.walkElements(path);
  manifest = parseManifest(path, quorvel.internal.readText(mat, quorvel.internal.rules('manifest', 'variable')));
end

function manifest = parseManifest(path, text)
  spec = quorvel.internal.rules('manifest');
  if ~ischar(text)
    quorvel.internal.refuse('noVariable', 'path', path, 'variable', spec.variable);
  end
  try
    value = jsondecode(text);
  catch
    value = [];
  end
  if ~isstruct(value) || ~isscalar(value)
    quorvel.internal.refuse('badManifest', 'path', path, 'problem', quorvel.internal.piece('notJson'));
  end
  for k = 1:numel(spec.keys)
    [key, kind] = spec.keys{k}{:};
    if ~isfield(value, key) || ~isKind(value.(key), kind)
      quorvel.internal.refuse('badManifest', 'path', path, 'problem', ...
                              quorvel.internal.piece('badKey', 'field', key, 'kind', spec.kinds.(kind)));
    end
    if strcmp(key, 'format') && value.format ~= spec.format
      quorvel.internal.refuse('manifestFormat', 'path', path, 'format', value.format);
    end
  end
  if value.part > value.parts || value.parts ~= numel(value.files)
    quorvel.internal.refuse('badManifest', 'path', path, 'problem', quorvel.internal.piece('badPart', ...
                            'part', value.part, 'parts', value.parts, 'files', numel(value.files)));
  end
  manifest = value;
  manifest.files = value.files(:)';
  manifest.stretches = reshape(double(value.stretches), [], 3);
end

function ok = isKind(value, kind)
  whole = @(v, least) isnumeric(v) && all(isfinite(v(:))) && all(v(:) == floor(v(:))) && all(v(:) >= least);
  switch kind
    case 'number'
      ok = isnumeric(value) && isscalar(value);
    case 'text'
      ok = ischar(value) && (isempty(value) || isrow(value));
    case 'texts'
      ok = iscellstr(value) && ~isempty(value);
    case 'count'
      ok = isscalar(value) && whole(value, 1);
    case 'stretches'
      ok = isnumeric(value) && (isempty(value) || (ismatrix(value) && size(value, 2) == 3 && ...
           whole(value(:, 1:2), 1) && whole(value(:, 3), -Inf)));
  end
end
