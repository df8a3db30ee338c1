# Benchmark, standard network: 4096 neurons with a fan-in of about 410
# (Con 0.1), competitive training with Activity 0.1, NMDArise 3 and the
# PostSyn rule with mu 0.05 and a trace decay alpha of 0.8 per step, on a
# sequence of 100 patterns of 40 neurons, 10 trials. The per-neuron
# matrices are not recorded.
@SetVar( ni 4096 Con 0.1 Activity 0.1 NMDArise 3 LearningRuleType PostSyn mu 0.05 alpha 0.8 )
@CreateNetwork( )
@MakeSequence( -name Seq -len 100 -non 40 )
@Train( -name Seq -trials 10 -comp -norecord 4 TrainingBusLines TrainingIntBusLines TrainingKWeights TrainingInhibitions )
@PrintVar( AveTrainAct NumTiesPicked )
