# A first Solvane run: a random network of 200 neurons learns a sequence of
# ten patterns and, prompted with its first two, recalls the rest; then a
# network of two neuron types, read from a network file of population files,
# learns a shorter sequence and, prompted with its first pattern, recalls the
# rest, and the distribution of its weights is measured.
@Echo( "Solvane example: " ^( Version ) )

# The model. The first @SetVar creates the neuron type and the synapse type
# named "default", which a random network uses, and the variables describe
# them: NMDA-like synapses whose trace rises for one step (NMDArise 0, plus
# one) and then decays by the factor alpha per step, learning by the PostSyn
# rule at rate mu; a tenth of the neurons fires in each competitive step.
@SetVar( seed 17 ni 200 Con 0.3 Activity 0.1 NMDArise 0 alpha 0.2 mu 0.1 )
@PrintVar( ni Con Activity mu )

# Random connectivity: each neuron gets inputs from about 30% of the
# others, with weights drawn uniformly from 0.3 to 0.5.
@CreateNetwork( -dist uniform -low 0.3 -high 0.5 )

# Ten patterns of 20 neurons each, one after the other over neurons 1..200.
@MakeSequence( -name S -len 10 -non 20 )

# Training: each pattern drives its neurons, which fire; the synapses into
# the neurons that fire learn. Every trial starts from a random reset. The
# analysis files grow by a line per trial or step, so a new run empties them.
@FileReset( training.txt testing.txt )
@Train( -name S -trials 20 -comp -analysis training.txt )
@PrintVar( AveTrainAct AveWij TrainingCount )

# Testing without learning: the first two patterns as a prompt, then the
# network runs on its own.
@Test( -name S -Pend 2 -time 10 -comp -analysis testing.txt )
@PrintVar( AveTestAct AveTestExt AveTestInt )

# How well the test recalls the training: for each test step the training
# step it resembles most, and how long each neuron's firing lasts.
@Sim( -x TestingBuffer -y TrainingBuffer -win 1 )
@Context( -name TrainingBuffer )

# Results as text and as MATLAB level-4 files, and the weights with their
# MATLAB loader.
@SaveData( -from TrainingBuffer -to training.dat )
@SaveData( -from TestingBuffer -to testing.dat )
@SaveData( -from TestingBuffer -to testing.mat -matlab )
@SaveData( -from SimBuffer -to sim.mat -matlab )
@SaveWeights( -to weights.dat -MFiles )

# Part two: a network described population by population. Two neuron types
# (pyramidal cells that excite, basket cells that inhibit divisively) and the
# synapse types between them; network.net names the population file
# cells.m, which lists every neuron's inputs, weights and axonal delays:
# 100 pyramidal cells with 60 inputs from pyramidal and 5 from basket cells
# each, and 10 basket cells with 20 inputs from pyramidal cells each.
@CreateNeuronType( -name pyr )
@CreateNeuronType( -name bask -excinhtype inhdiv )
@CreateSynapseType( -name PyrToPyr -pre pyr -post pyr -params 4 mu 0.1 NMDArise 1 )
@CreateSynapseType( -name PyrToBask -pre pyr -post bask -params 2 mu 0 )
@SetVar( ni 110 )
@CreateNetwork( -connfrom network.net )

# Five patterns of ten pyramidal cells, learnt, then recalled from the first.
# A competitive step fires 11 cells (Activity x ni) among pyramidal and basket
# cells alike; divisive inhibition does not act in it.
@MakeSequence( -name P -len 5 -non 10 )
@Train( -name P -trials 20 -comp )
@Test( -name P -Pend 1 -time 5 -comp )
@Sim( -x TestingBuffer -y TrainingBuffer -win 1 )

# How the weights into the cells that fired in training are distributed.
@WeightAnalysis( -bins 5 -name TrainingBuffer -used )
@SaveData( -from WeightBuffer -to weights_dist.dat )
@SaveWeights( -to cells_weights.dat )
