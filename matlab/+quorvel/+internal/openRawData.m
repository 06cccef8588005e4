function reader = openRawData(part)
% Reads columns of a part's raw_data where they lie in the file, in the
% type the file stores them in, so that asking for some columns or rows
% never costs the whole part. The values' byte count must be what the
% dimensions and the stored type make, or the part is refused.
  element = part.raw;
  [precision, bytes] = storedType(part.path, element.dataType);
  if numel(element.dims) ~= 2 || element.dataBytes ~= prod(element.dims) * bytes
    quorvel.internal.refuse(['%s: raw_data cannot be read (it holds %d bytes of values, not the %s values ' ...
                             'of %s its header declares)'], ...
                            part.path, element.dataBytes, strjoin(arrayfun(@num2str, element.dims, ...
                            'UniformOutput', false), ' x '), precision);
  end
  fid = fopen(part.path, 'r', part.mat.order);
  if fid < 0
    quorvel.internal.refuse('%s: cannot be opened', part.path);
  end
  reader = struct('read', @(column, count, rows) readColumns(fid, part, precision, bytes, column, count, rows), ...
                  'close', @() fclose(fid));
end

function block = readColumns(fid, part, precision, bytes, column, count, rows)
% COUNT columns from COLUMN (counted from 0), the rows ROWS, as doubles.
  rowCount = part.raw.dims(1);
  fseek(fid, part.raw.dataOffset + column * rowCount * bytes, 'bof');
  if isequal(rows, 1:rowCount)
    block = fread(fid, [rowCount count], [precision '=>double']);
  else
    block = fread(fid, [rowCount count], ['*' precision]);
    block = double(block(rows, :));
  end
  if size(block, 2) ~= count
    quorvel.internal.refuse('%s: raw_data is cut short at column %d', part.path, column + size(block, 2));
  end
end

function [precision, bytes] = storedType(path, type)
  switch type
    case 1, precision = 'int8';   bytes = 1;
    case 2, precision = 'uint8';  bytes = 1;
    case 3, precision = 'int16';  bytes = 2;
    case 4, precision = 'uint16'; bytes = 2;
    case 5, precision = 'int32';  bytes = 4;
    case 6, precision = 'uint32'; bytes = 4;
    case 7, precision = 'single'; bytes = 4;
    case 9, precision = 'double'; bytes = 8;
    case 12, precision = 'int64'; bytes = 8;
    case 13, precision = 'uint64'; bytes = 8;
    otherwise
      quorvel.internal.refuse('%s: raw_data is stored as MAT data type %d, which is not a number type', path, type);
  end
end
