# Benchmark, standard network with synaptic failures: the network and the
# training of standard.sl (4096 neurons, fan-in about 410, competitive
# training with Activity 0.1, NMDArise 3 and the PostSyn rule with mu 0.05
# and alpha 0.8 on 100 patterns of 40 neurons, 10 trials), with every
# delivery failing with probability 0.2, so that nearly every synapse
# leaves its group for a trace of its own during the first trials.
@SetVar( ni 4096 Con 0.1 Activity 0.1 NMDArise 3 LearningRuleType PostSyn mu 0.05 alpha 0.8 synFailRate 0.2 )
@CreateNetwork( )
@MakeSequence( -name Seq -len 100 -non 40 )
@Train( -name Seq -trials 10 -comp -norecord 4 TrainingBusLines TrainingIntBusLines TrainingKWeights TrainingInhibitions )
@PrintVar( AveTrainAct NumTiesPicked )
