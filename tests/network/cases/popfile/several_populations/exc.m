% Pyramidal cells 1..4, declared after the interneurons
p = struct('first', {1}, 'last', {4});
n = struct('fanin', {3, 2, 0, 1}, ...   continued on the next line
           'type', {'pyr', 'pyr', 'pyr', 'pyr'});
c = struct('c', {[2 5 6], [1 5], [], [3]}, ...
           'w', {[0.5 0.25 0.75], [1 0.125], [], [0.375]}, ...
           'a', {[100 200 30], [0 250 ], [], [150]});
createPopulation(p, n, c)
