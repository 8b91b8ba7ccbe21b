; An installer with the common controls of the side-by-side store.
Name "Example"
OutFile "${OUT}"
XPStyle on
RequestExecutionLevel user
Section
SectionEnd
