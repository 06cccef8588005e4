function values = readVariables(mat, names)
% The variables NAMES that a walked MAT-file holds, as load() gives them:
% their elements are copied behind the file's header into a small
% temporary MAT-file, which load() reads, so the large ones are never read.
% A compressed element hides its name, so each one goes along.
  elements = mat.elements;
  wanted = ismember({elements.name}, names) | [elements.type] == 15;
  values = struct();
  if ~any(wanted)
    return
  end
  source = fopen(mat.path, 'r');
  closeSource = onCleanup(@() fclose(source));
  copy = [tempname() '.mat'];
  target = fopen(copy, 'w');
  if target < 0
    quorvel.internal.refuse('cannot write the temporary file %s', copy);
  end
  removeCopy = onCleanup(@() delete(copy));
  fwrite(target, mat.header, 'uint8');
  for element = elements(wanted)
    fseek(source, element.offset, 'bof');
    fwrite(target, fread(source, element.bytes, '*uint8'), 'uint8');
  end
  fclose(target);
  try
    loaded = load(copy, '-mat');
  catch failure
    quorvel.internal.refuse('%s: not a readable MAT-file (%s)', mat.path, failure.message);
  end
  for name = fieldnames(loaded)'
    if ismember(name{1}, names)
      values.(name{1}) = loaded.(name{1});
    end
  end
end
