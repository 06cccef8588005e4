function mat = walkElements(path)
% The top-level elements of a Level 5 MAT-file, read from their headers
% alone: name, class, dimensions, and where each element and its values lie.
% load() reads every variable in full even when asked for one, which for a
% part of hundreds of megabytes means reading all of it to learn its
% FirstSample; this walk seeks over the values instead.
  header = readHeader(path);
  order = 'ieee-le';
  if strcmp(char(header(127:128)), 'MI')
    order = 'ieee-be';
  end
  fid = fopen(path, 'r', order);
  closer = onCleanup(@() fclose(fid));
  fseek(fid, 0, 'eof');
  fileBytes = ftell(fid);

  mat = struct('path', path, 'order', order, 'header', header, 'run', runOf(header));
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
      quorvel.internal.refuse('%s: cut short in the element at byte %d', path, position);
    end
    element = struct('name', '', 'type', tag(1), 'offset', position, 'bytes', bytes, 'class', 0, ...
                     'dims', [], 'dataType', 0, 'dataOffset', 0, 'dataBytes', 0);
    if tag(1) == 14
      element = describeMatrix(fid, element);
    end
    elements(end + 1) = element; %#ok<AGROW>
    position = position + bytes;
  end
  mat.elements = elements;
end

function header = readHeader(path)
  fid = fopen(path, 'r');
  if fid < 0
    quorvel.internal.refuse('%s: cannot be opened', path);
  end
  header = fread(fid, [1 128], '*uint8');
  fclose(fid);
  if numel(header) < 128 || ~any(strcmp(char(header(127:128)), {'IM', 'MI'}))
    quorvel.internal.refuse('%s: not a Level 5 MAT-file', path);
  end
end

function run = runOf(header)
% The run identifier that closes the header text, '' without one.
  text = deblank(char(header(1:116)));
  found = regexp(text, ', run (\S+)$', 'tokens', 'once');
  run = '';
  if ~isempty(found)
    run = found{1};
  end
end

function element = describeMatrix(fid, element)
  flags = fread(fid, 4, 'uint32');   % tag, then the flags and the nonzero count
  element.class = bitand(flags(3), 255);
  dimsTag = fread(fid, 2, 'uint32');
  element.dims = fread(fid, dimsTag(2) / 4, 'int32')';
  fseek(fid, mod(-dimsTag(2), 8), 'cof');
  [element.name, ~] = readSubelement(fid, 'uint8=>char');
  element.name = element.name(:)';
  if element.class >= 6 && element.class <= 15  % numeric: where the values lie
    word = fread(fid, 1, 'uint32');
    if bitshift(word, -16) ~= 0
      element.dataType = bitand(word, 65535);
      element.dataBytes = bitshift(word, -16);
    else
      element.dataType = word;
      element.dataBytes = fread(fid, 1, 'uint32');
    end
    element.dataOffset = ftell(fid);
  end
end

function [values, bytes] = readSubelement(fid, precision)
% One sub-element's values, in the small form (up to four bytes packed into
% the tag) or the ordinary one.
  word = fread(fid, 1, 'uint32');
  if bitshift(word, -16) ~= 0
    bytes = bitshift(word, -16);
    packed = fread(fid, 4, precision);
    values = packed(1:bytes);
  else
    bytes = fread(fid, 1, 'uint32');
    values = fread(fid, bytes, precision);
    fseek(fid, mod(-bytes, 8), 'cof');
  end
end
