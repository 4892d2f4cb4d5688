#while true {}
