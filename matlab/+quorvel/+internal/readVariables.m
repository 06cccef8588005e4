function values = readVariables(mat, names)
% The variables NAMES that a walked MAT-file holds, as load() gives them:
% their elements are copied behind the file's header into a small
% temporary MAT-file, which load() reads, so the large ones are never read.
  elements = mat.elements(ismember({mat.elements.name}, names));
  values = struct();
  if isempty(elements)
    return
  end
  source = fopen(mat.path, 'r');
  closeSource = onCleanup(@() fclose(source));
  copy = [tempname() '.mat'];
  target = fopen(copy, 'w');
  if target < 0
    error('quorvel:load', 'cannot write the temporary file %s', copy);
  end
  removeCopy = onCleanup(@() delete(copy));
  fwrite(target, mat.header, 'uint8');
  for element = elements
    fseek(source, element.offset, 'bof');
    fwrite(target, fread(source, element.bytes, '*uint8'), 'uint8');
  end
  fclose(target);
  try
    loaded = load(copy, '-mat');
  catch
    quorvel.internal.refuse('unreadable', 'path', mat.path, 'variables', {elements.name});
  end
  for name = fieldnames(loaded)'
    if ismember(name{1}, names)
      values.(name{1}) = loaded.(name{1});
    end
  end
end
