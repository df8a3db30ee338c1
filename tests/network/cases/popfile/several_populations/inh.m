% Two interneuron populations: basket cells (divisive), then o-lm cells (subtractive)
b = struct('first', 5, 'last', 5);   bn = struct('fanin', {2}, 'type', {'bask'});
bc = struct('c', {[1 2]}, 'w', {[0.9 0.8]}, 'a', {[100 100]});
createPopulation(b, bn, bc);
o = struct('first', 6, 'last', 6);
on = struct('fanin', {1}, 'type', {'olm'});
oc = struct('c', {[4]}, 'w', {[0.6]}, 'a', {[50]});
createPopulation(o, on, oc);
