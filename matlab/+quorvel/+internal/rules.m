function value = rules(varargin)
% The rules both loaders follow (rules.json, the same file as the one beside
% the Python loader): the variables to read, the file names to look for, the
% numbers to decide by and the words of every refusal. With names, the
% field they lead to: rules('names', 'matFile').
  persistent loaded
  if isempty(loaded)
    loaded = jsondecode(fileread(fullfile(fileparts(mfilename('fullpath')), 'rules.json')));
  end
  value = loaded;
  for k = 1:numel(varargin)
    value = value.(varargin{k});
  end
end
