function samples = openRawData(mat)
% raw_data where it lies: its header gives its rows and columns; its values
% are checked when they are read (readSamples), so a part none of whose
% columns are asked for is never read.
  table = quorvel.internal.rules();
  at = find(strcmp({mat.elements.name}, table.read.samples), 1);
  if isempty(at) || mat.elements(at).dataOffset == 0
    quorvel.internal.refuse('noSamples', 'path', mat.path);
  end
  element = mat.elements(at);
  samples = struct('path', mat.path, 'order', mat.order, 'element', element, 'rows', 0, 'columns', 0, ...
                   'blockBytes', table.blockBytes);
  if numel(element.dims) ~= 2
    quorvel.internal.sampleType(samples);
  end
  samples.rows = element.dims(1);
  samples.columns = element.dims(2);
end
