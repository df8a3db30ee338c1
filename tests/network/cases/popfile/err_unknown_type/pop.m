p = struct('first', 1, 'last', 2);
n = struct('fanin', {1, 1}, 'type', {'pyr', 'pyr'});
c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[100], [100]});
createPopulation(p, n, c);
