function refuse(varargin)
% Stops the load with the reason, under one identifier callers can catch.
  error(struct('identifier', 'quorvel:load', 'message', sprintf(varargin{:})));
end
