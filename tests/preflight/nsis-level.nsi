; An installer that asks for the execution level LEVEL (user, admin, highest or none).
Name "Example"
OutFile "${OUT}"
XPStyle on
RequestExecutionLevel ${LEVEL}
Section
SectionEnd
