% Neuron 3 gets 0.3 from pyramidal neuron 1 and 0.3 of subtractive inhibition from o-lm neuron 4
p = struct('first', 1, 'last', 3);
n = struct('fanin', {0, 1, 2}, 'type', {'pyr', 'pyr', 'pyr'});
c = struct('c', {[], [1], [1 4]}, 'w', {[], [0.6], [0.3 0.3]}, 'a', {[], [100], [100 100]});
createPopulation(p, n, c);
q = struct('first', 4, 'last', 4);
m = struct('fanin', {1}, 'type', {'olm'});
d = struct('c', {[3]}, 'w', {[1]}, 'a', {[100]});
createPopulation(q, m, d);
