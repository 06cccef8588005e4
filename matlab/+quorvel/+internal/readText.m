function text = readText(mat, name)
% A char variable's text, read from its element alone; [] when the file
% holds no such variable or it is not text.
  text = [];
  at = find(strcmp({mat.elements.name}, name), 1);
  if isempty(at)
    return
  end
  element = mat.elements(at);
  if element.class ~= 4 || ~any(element.dataType == [2 4 16])
    return
  end
  fid = fopen(mat.path, 'r', mat.order);
  closer = onCleanup(@() fclose(fid));
  fseek(fid, element.dataOffset, 'bof');
  switch element.dataType
    case 4   % UTF-16 code units
      text = char(fread(fid, [1 floor(element.dataBytes / 2)], 'uint16=>char'));
    otherwise
      text = char(fread(fid, [1 element.dataBytes], 'uint8=>char'));
  end
end
