p = struct('first', 4, 'last', 6);
n = struct('fanin', {2, 2, 3}, 'type', {'pyr', 'pyr', 'pyr'});
c = struct('c', {[1 3], [4 2], [5 1 3]}, 'w', {[0.7 0.4], [0.9 0.5], [0.8 0.3 0.6]}, ...
           'a', {[100 200], [100 300], [100 200 100]});
createPopulation(p, n, c);
