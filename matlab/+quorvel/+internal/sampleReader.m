function reader = sampleReader(samples, rows)
% Reads columns of a part's raw_data where they lie, in the type the file
% stores them in, so that asking for some columns or rows never costs the
% whole part: reader.read(column, count) gives COUNT columns from COLUMN
% (counted from 0), the rows ROWS, as doubles; reader.step is how many
% columns make a block of the rules' size.
  [precision, bytes] = quorvel.internal.sampleType(samples);
  [fid, reason] = fopen(samples.path, 'r', samples.order);
  if fid < 0
    quorvel.internal.refuse('cannotOpen', 'path', samples.path, 'reason', reason);
  end
  if isequal(rows(:)', 1:samples.rows)
    read = @(column, count) readColumns(fid, samples, [precision '=>double'], bytes, column, count, ':');
  else
    read = @(column, count) double(readColumns(fid, samples, ['*' precision], bytes, column, count, rows));
  end
  reader = struct('read', read, 'step', max(1, floor(samples.blockBytes / (samples.rows * bytes))), ...
                  'close', @() fclose(fid));
end

function block = readColumns(fid, samples, precision, bytes, column, count, rows)
  fseek(fid, samples.element.dataOffset + column * samples.rows * bytes, 'bof');
  [block, got] = fread(fid, [samples.rows count], precision);
  if got ~= samples.rows * count
    quorvel.internal.refuse('samplesCut', 'path', samples.path, 'column', column + floor(got / samples.rows));
  end
  if ~ischar(rows)
    block = block(rows, :);
  end
end
