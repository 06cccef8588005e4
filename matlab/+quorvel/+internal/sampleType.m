function [precision, bytes] = sampleType(samples)
% The type raw_data's values are stored in, and its size; the part is
% refused when the values' byte count is not what the dimensions and that
% type make.
  element = samples.element;
  switch element.dataType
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
      quorvel.internal.refuse('sampleType', 'path', samples.path, 'type', element.dataType);
  end
  dims = element.dims;
  if numel(dims) ~= 2 || element.dataBytes ~= prod(dims) * bytes
    quorvel.internal.refuse('sampleBytes', 'path', samples.path, 'bytes', element.dataBytes, ...
                            'rows', dimension(dims, 1), 'columns', dimension(dims, 2), 'type', precision);
  end
end

function n = dimension(dims, k)
  n = 0;
  if numel(dims) >= k
    n = dims(k);
  end
end
