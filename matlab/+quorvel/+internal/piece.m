function text = piece(key, varargin)
% A piece of a refusal's words, from the rules.
  text = quorvel.internal.words(quorvel.internal.rules('pieces', key), varargin{:});
end
