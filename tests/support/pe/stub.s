# The whole code of the fixture executables: they are read, never run.
	.text
	.globl start
start:
	ret
