% The same network without the two synapses into neuron 3
p = struct('first', 1, 'last', 3);
n = struct('fanin', {0, 1, 0}, 'type', {'pyr', 'pyr', 'pyr'});
c = struct('c', {[], [1], []}, 'w', {[], [0.6], []}, 'a', {[], [100], []});
createPopulation(p, n, c);
q = struct('first', 4, 'last', 4);
m = struct('fanin', {1}, 'type', {'olm'});
d = struct('c', {[3]}, 'w', {[1]}, 'a', {[100]});
createPopulation(q, m, d);
