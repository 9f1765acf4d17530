; Runs the installer's download check on one file and writes its verdict (empty: trusted).
;   signature_check.exe /file=<path> /out=<path>
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
!include LogicLib.nsh
!include FileFunc.nsh
!include "${__FILEDIR__}\..\..\packaging\windows\webview_runtime.nsh"
OutFile "${OUTFILE}"

Section
  ${GetParameters} $R0
  ${GetOptions} $R0 "/file=" $0
  ${GetOptions} $R0 "/out=" $R1
  Call VerifyVendorSignature
  FileOpen $R2 $R1 w
  FileWrite $R2 "verdict:$0"
  FileClose $R2
SectionEnd
