; A silent installer for one user, with the common controls of the side-by-side store: it
; copies data.txt from beside it into its folder.
Name "Example"
OutFile "${OUT}"
SilentInstall silent
XPStyle on
RequestExecutionLevel user
InstallDir "$EXEDIR\installed"
Section
  SetOutPath "$INSTDIR"
  CopyFiles /SILENT "$EXEDIR\data.txt" "$INSTDIR\data.txt"
SectionEnd
