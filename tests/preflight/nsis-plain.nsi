; An installer with the defaults: it imports COMCTL32.DLL, which nothing redirects.
Name "Example"
OutFile "${OUT}"
RequestExecutionLevel user
Section
SectionEnd
