# Benchmark, large network: 100,000 neurons with a fan-in of 1,000
# (Con 0.01, 10^8 synapses), competitive training with Activity 0.01,
# NMDArise 3 and the PostSyn rule with mu 0.05 and a trace decay alpha of
# 0.8 per step, on a sequence of 100 patterns of 100 neurons, 2 trials.
# The per-neuron matrices are not recorded.
@SetVar( ni 100000 Con 0.01 Activity 0.01 NMDArise 3 LearningRuleType PostSyn mu 0.05 alpha 0.8 )
@CreateNetwork( )
@MakeSequence( -name Seq -len 100 -non 100 )
@Train( -name Seq -trials 2 -comp -norecord 4 TrainingBusLines TrainingIntBusLines TrainingKWeights TrainingInhibitions )
@PrintVar( AveTrainAct NumTiesPicked )
