p = struct('first', 1, 'last', 2);;;
