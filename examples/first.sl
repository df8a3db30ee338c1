# A first Solvane script: variables, computing, branching, loops, named data
# and saved results.
@Echo( "Solvane example: " ^( Version ) )
@PrintVar( seed ni deltaT LearningRuleType )

# Quoted text keeps its spaces; escapes work inside quotes; a colon joins.
@Echo( "a tab:\t| and a quote: \"" )
@Echo( net : "-" : ^( ni ) : "-neurons" )

# The calculator works left to right, without precedence.
@Echo( "2 + 3 * 4 = " ^Calc( 2 + 3 * 4 ) )
@CreateVar( label "first run" )
?If( ^Calc( ^( ni ) > 1000 ) ) { @Echo( "a large network: " ^( label ) ) }

# A regular sequence of 10 patterns of 5 neurons, overlapping by 2, and a
# random one of 10 patterns at 10% activity over neurons 1..50.
@MakeSequence( -name regular -len 10 -non 5 -ol 2 )
@MakeRandSequence( -name random -len 10 -Nstart 1 -Nend 50 -p 0.1 )

# Loop over the patterns, recording two variables at every pass.
@CreateAnalysis( record [ seed ni ] )
%( i 1 5 ) {
    @Echo( "pass " $( i ) ": pattern " $( i ) " of random has "
           ^SumData( -from random -pat $( i ) ) " cells on" )
    @Analysis( record )
}

# Compare the two sequences step by step and save everything.
@Sim( -x regular -y random -method cos -win 2 )
@SaveData( -from regular -to regular.dat )
@SaveData( -from random -to random.mat -matlab )
@SaveData( -from SimBuffer -to sim.dat )
@SaveData( -from record -to record.dat )
@ExportVars( -to variables.txt )
