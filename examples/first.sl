# A first Solvane script: variables, printing, quoting and joins.
@Echo( "Solvane example" )
@PrintVar( seed ni deltaT Activity LearningRuleType Version )

# Quoted text keeps its spaces; escapes work inside quotes.
@Echo( "Two words,\ta tab and a quote: \"" )

# A colon joins neighbouring arguments into one; "" never reaches a command.
@Echo( net : "-" : 3500 : "-neurons" "" )
@Print( "no line end here; " )
@Echo( "this ends the line" )
