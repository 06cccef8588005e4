function refuse(key, varargin)
% Stops the load with the rules' words for KEY, the values given by name,
% under one identifier callers can catch.
  template = quorvel.internal.rules('refusals', key);
  error(struct('identifier', 'quorvel:load', 'message', quorvel.internal.words(template, varargin{:})));
end
