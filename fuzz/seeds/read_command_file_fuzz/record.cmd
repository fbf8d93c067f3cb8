header






$37 code
1 2 $FF -1 K3 #

$7F 200 #  rest
