; The Windows installer: the executable, a Start-menu entry with its icon, an uninstaller and
; the entry in "Installed apps", per user or per machine, and the web-view runtime when it is
; missing. The build writes settings.nsh from the application's configuration and passes its
; path as SETTINGS; it defines PRODUCT_NAME, PRODUCT_TITLE, PRODUCT_VERSION, PRODUCT_VERSION4,
; PRODUCT_PUBLISHER, PRODUCT_COPYRIGHT, IDENTIFIER, EXECUTABLE (the built file), EXECUTABLE_NAME, ICON, OUTFILE,
; PER_MACHINE (or not) and WEBVIEW_DOWNLOAD / WEBVIEW_SILENT (or not).
Unicode true
; The app is a 64-bit program, so its installer is one too.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
!include "${SETTINGS}"
!include LogicLib.nsh
!include MUI2.nsh
!include "${__FILEDIR__}\webview_runtime.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"

Name "${PRODUCT_NAME}"
Caption "${PRODUCT_NAME} ${PRODUCT_VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"
!ifdef PER_MACHINE
  RequestExecutionLevel admin
  InstallDir "$PROGRAMFILES64\${PRODUCT_NAME}"
!else
  RequestExecutionLevel user
  InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
!endif

VIProductVersion "${PRODUCT_VERSION4}"
VIFileVersion "${PRODUCT_VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT_NAME} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PRODUCT_COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXECUTABLE_NAME}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro SHELL_CONTEXT
  !ifdef PER_MACHINE
    SetShellVarContext all
  !else
    SetShellVarContext current
  !endif
!macroend

Function .onInit
  !insertmacro SHELL_CONTEXT
FunctionEnd

Function un.onInit
  !insertmacro SHELL_CONTEXT
FunctionEnd

Section "Install"
!ifdef WEBVIEW_DOWNLOAD
  Call EnsureWebViewRuntime
!endif
  SetOutPath "$INSTDIR"
  File "/oname=${EXECUTABLE_NAME}" "${EXECUTABLE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXECUTABLE_NAME}" "" "$INSTDIR\${EXECUTABLE_NAME}" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Comments" "${PRODUCT_TITLE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${EXECUTABLE_NAME}$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXECUTABLE_NAME}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
