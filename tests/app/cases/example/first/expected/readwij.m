function [FanInCon, cInMatrix, wInMatrix, aInMatrix, numNeurons] = readwij(filename)
% READWIJ reads a weights file written by @SaveWeights.
%
%   [FanInCon, cInMatrix, wInMatrix, aInMatrix, numNeurons] = readwij(filename)
%
%   FanInCon   the vector of fan-in counts: element j is the number of
%              inputs of neuron j.
%   cInMatrix  row j lists the input neurons of neuron j. The simulator
%              numbers neurons from zero: add 1 to get MATLAB indices.
%   wInMatrix  the weights of those inputs, in the same places.
%   aInMatrix  the axonal delays of those inputs, in the same places.
%   numNeurons the number of neurons.
%
%   The file name defaults to 'wij.dat'. Rows shorter than the longest
%   fan-in are padded with zeros. Comment lines are not understood.

tic;
if nargin < 1
  filename = 'wij.dat';
end
if nargin > 1
  disp('readwij only take one parameter');
  return;
end
if nargout < 1 || nargout > 5
  disp('readwij only outputs 1, 2, or 3 matrices');
  return;
end

fid = fopen(filename, 'r');
numNeurons = fscanf(fid, '%d', 1);
disp('reading in total connections...');
FanInCon = fscanf(fid, '%d', numNeurons);
width = max([FanInCon; 0]);

if nargout >= 2
  disp('reading in connections...');
  cInMatrix = zeros(numNeurons, width);
  for j = 1:numNeurons
    if FanInCon(j) > 0
      cInMatrix(j, 1:FanInCon(j)) = fscanf(fid, '%d', FanInCon(j))';
    end
  end
end
if nargout >= 3
  disp('reading in weights...');
  wInMatrix = zeros(numNeurons, width);
  for j = 1:numNeurons
    if FanInCon(j) > 0
      wInMatrix(j, 1:FanInCon(j)) = fscanf(fid, '%f', FanInCon(j))';
    end
  end
end
if nargout >= 4
  disp('reading in axonal delays...');
  aInMatrix = zeros(numNeurons, width);
  for j = 1:numNeurons
    if FanInCon(j) > 0
      delays = fscanf(fid, '%d', FanInCon(j))';
      % A file without a delay section holds delays of one step.
      if isempty(delays)
        delays = ones(1, FanInCon(j));
      end
      aInMatrix(j, 1:FanInCon(j)) = delays;
    end
  end
end
if nargout == 5
  numNeurons = numNeurons
end

fclose(fid);
toc;
