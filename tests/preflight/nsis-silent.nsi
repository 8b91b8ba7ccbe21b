; A silent installer for one user: it copies data.txt from beside it into its folder.
Name "Example"
OutFile "${OUT}"
SilentInstall silent
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Example"
Section
  SetOutPath "$INSTDIR"
  CopyFiles /SILENT "$EXEDIR\data.txt" "$INSTDIR\data.txt"
SectionEnd
