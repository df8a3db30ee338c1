p = struct('first', 1, 'last', 3);
n = struct('fanin', {1, 2, 2}, 'type', {'pyr', 'pyr', 'pyr'});
c = struct('c', {[6], [1 4], [2 5]}, 'w', {[0.5], [0.9 0.2], [0.95 0.45]}, 'a', {[300], [100 200], [100 100]});
createPopulation(p, n, c);
