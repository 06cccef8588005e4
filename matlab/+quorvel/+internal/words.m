function text = words(template, varargin)
% TEMPLATE with each {name} replaced by the value given for it (name/value
% pairs): a text as it is, a whole number in digits, another number as %g
% gives it, a cell of texts joined by the list separator.
  [tokens, between] = regexp(template, '\{(\w+)\}', 'tokens', 'split');
  names = varargin(1:2:end);
  text = between{1};
  for k = 1:numel(tokens)
    at = find(strcmp(names, tokens{k}{1}), 1);
    text = [text valueText(varargin{2 * at}) between{k + 1}]; %#ok<AGROW>
  end
end

function text = valueText(value)
  if ischar(value)
    text = value(:)';
  elseif iscell(value)
    parts = cellfun(@valueText, value, 'UniformOutput', false);
    text = strjoin(parts(:)', quorvel.internal.rules('separators', 'list'));
  elseif isnan(value)
    text = 'NaN';
  elseif isinf(value)
    text = 'Inf';
    if value < 0
      text = '-Inf';
    end
  elseif value == floor(value)
    text = sprintf('%.0f', double(value) + 0);
  else
    text = sprintf('%g', value);
  end
end
