function [order, header, reason] = byteOrder(path)
% The byte order ('ieee-le' or 'ieee-be') of a Level 5 MAT-file, from its
% header; '' for a file of another kind, or one that cannot be opened (then
% REASON says why).
  order = '';
  header = [];
  [fid, reason] = fopen(path, 'r');
  if fid < 0
    return
  end
  header = fread(fid, [1 128], '*uint8');
  fclose(fid);
  if numel(header) == 128
    version = double(header(125:126));
    if strcmp(char(header(127:128)), 'IM') && isequal(version, [0 1])
      order = 'ieee-le';
    elseif strcmp(char(header(127:128)), 'MI') && isequal(version, [1 0])
      order = 'ieee-be';
    end
  end
end
