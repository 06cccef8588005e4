function mat = walkElements(path)
% The top-level elements of a Level 5 MAT-file, read from their headers
% alone: name, class, dimensions, and where each element and its values lie.
% load() reads every variable in full even when asked for one, which for a
% part of hundreds of megabytes means reading all of it to learn one small
% variable; this walk seeks over the values instead. A compressed element
% hides its name, so it is passed over by its size, never inflated: the
% converter writes none.
  [order, header, reason] = quorvel.internal.byteOrder(path);
  if ~isempty(reason)
    quorvel.internal.refuse('cannotOpen', 'path', path, 'reason', reason);
  elseif isempty(order)
    quorvel.internal.refuse('notMatFile', 'path', path);
  end
  fid = fopen(path, 'r', order);
  closer = onCleanup(@() fclose(fid));
  fseek(fid, 0, 'eof');
  fileBytes = ftell(fid);

  mat = struct('path', path, 'order', order, 'header', header);
  elements = struct('name', {}, 'type', {}, 'offset', {}, 'bytes', {}, 'class', {}, 'dims', {}, ...
                    'dataType', {}, 'dataOffset', {}, 'dataBytes', {});
  position = 128;
  while position + 8 <= fileBytes
    fseek(fid, position, 'bof');
    tag = fread(fid, 2, 'uint32');
    bytes = 8 + tag(2);
    if tag(1) ~= 15  % compressed elements are not padded
      bytes = bytes + mod(-tag(2), 8);
    end
    if position + 8 + tag(2) > fileBytes
      quorvel.internal.refuse('cutShort', 'path', path, 'offset', position);
    end
    element = struct('name', '', 'type', tag(1), 'offset', position, 'bytes', bytes, 'class', 0, ...
                     'dims', [], 'dataType', 0, 'dataOffset', 0, 'dataBytes', 0);
    if tag(1) == 14
      element = describeMatrix(fid, element, position + 8 + tag(2));
    end
    elements(end + 1) = element; %#ok<AGROW>
    position = position + bytes;
  end
  mat.elements = elements;
end

function element = describeMatrix(fid, element, finish)
% A matrix's flags, dimensions, name and the tag of its values; left
% unnamed when these do not fit in the element.
  flags = subElement(fid, finish, 8);
  if isempty(flags)
    return
  end
  fseek(fid, flags.at, 'bof');
  word = fread(fid, 1, 'uint32');
  fseek(fid, flags.next, 'bof');
  dims = subElement(fid, finish, 8 * 64);
  if isempty(dims)
    return
  end
  fseek(fid, dims.at, 'bof');
  shape = fread(fid, floor(dims.bytes / 4), 'int32')';
  fseek(fid, dims.next, 'bof');
  name = subElement(fid, finish, 4096);
  if isempty(name)
    return
  end
  fseek(fid, name.at, 'bof');
  element.name = fread(fid, [1 name.bytes], 'uint8=>char');
  element.class = bitand(word, 255);
  element.dims = shape;
  fseek(fid, name.next, 'bof');
  values = subElement(fid, finish, finish);
  if ~isempty(values)
    element.dataType = values.type;
    element.dataOffset = values.at;
    element.dataBytes = values.bytes;
  end
end

function sub = subElement(fid, finish, limit)
% The sub-element at the file's position: its type, where its values lie
% and how many bytes, and where the next begins; [] when it does not fit.
  sub = [];
  position = ftell(fid);
  if position + 8 > finish
    return
  end
  tag = fread(fid, 2, 'uint32');
  if bitshift(tag(1), -16) ~= 0  % up to four bytes packed into the tag
    if bitshift(tag(1), -16) <= 4
      sub = struct('type', bitand(tag(1), 65535), 'at', position + 4, 'bytes', bitshift(tag(1), -16), ...
                   'next', position + 8);
    end
  elseif tag(2) <= limit && position + 8 + tag(2) <= finish
    sub = struct('type', tag(1), 'at', position + 8, 'bytes', tag(2), 'next', position + 8 + tag(2) + mod(-tag(2), 8));
  end
end
