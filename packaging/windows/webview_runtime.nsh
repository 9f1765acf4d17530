; The web-view runtime the app renders its page with. Windows 11 and up-to-date Windows 10 carry
; it; elsewhere the installer fetches the runtime's bootstrapper from the address its vendor
; documents and runs it, but only once the download proves to be signed by that vendor: a file
; fetched over the network is never started on trust.
;
; Needs LogicLib. Defines:
;   Function WebViewRuntimeVersion     -> $0: the installed runtime's version, "" if none
;   Function VerifyVendorSignature     $0: file path -> $0: "" if trusted, else why not
;   Function EnsureWebViewRuntime      installs the runtime when missing; aborts on failure
; WEBVIEW_SILENT (defined or not) decides whether the bootstrapper asks the user anything.

!define WEBVIEW_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!define WEBVIEW_SIGNER "Microsoft Corporation"

; The runtime registers itself per machine (under the 32-bit view on 64-bit Windows) or per
; user; "0.0.0.0" is what a removed runtime leaves behind.
Function WebViewRuntimeVersion
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW_CLIENT_KEY}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

; Authenticode check through WinVerifyTrust, then the signing certificate's name. The structure
; layouts, padding included, are those of a 64-bit process, which this installer is.
Function VerifyVendorSignature
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $5 ""
  System::Call "*(&w${NSIS_MAX_STRLEN} r0) p .r6"
  ; WINTRUST_FILE_INFO: cbStruct, (padding), pcwszFilePath, hFile, pgKnownSubject
  System::Call "*(i 32, i 0, p r6, p 0, p 0) p .r1"
  ; WINTRUST_ACTION_GENERIC_VERIFY_V2
  System::Call "*(&g16 '{00AAC56B-CD44-11d0-8CC2-00C04FC295EE}') p .r2"
  ; WINTRUST_DATA: cbStruct 88, no callbacks, no UI (2), no revocation check (0), a file (1),
  ; the file info, keep the state for reading the signer (1), state, URL, provider flags,
  ; UI context, signature settings
  System::Call "*(i 88, i 0, p 0, p 0, i 2, i 0, i 1, i 0, p r1, i 1, i 0, p 0, p 0, i 0, i 0, p 0) p .r3"
  System::Call "wintrust::WinVerifyTrust(p 0, p r2, p r3) i .r4"
  ${If} $4 <> 0
    IntFmt $5 "the signature is not valid (0x%08X)" $4
  ${Else}
    System::Call "*$3(i, i, p, p, i, i, i, i, p, i, i, p .r4)"
    System::Call "wintrust::WTHelperProvDataFromStateData(p r4) p .r4"
    System::Call "wintrust::WTHelperGetProvSignerFromChain(p r4, i 0, i 0, i 0) p .r4"
    ${If} $4 P= 0
      StrCpy $5 "no signer found"
    ${Else}
      ; CRYPT_PROVIDER_SGNR: cbStruct, sftVerifyAsOf (two words), csCertChain, pasCertChain;
      ; the chain's first CRYPT_PROVIDER_CERT: cbStruct, (padding), pCert
      System::Call "*$4(i, i, i, i, p .r4)"
      System::Call "*$4(i, i, p .r4)"
      System::Call "crypt32::CertGetNameStringW(p r4, i 4, i 0, p 0, w .r4, i ${NSIS_MAX_STRLEN}) i"
      ${If} $4 != "${WEBVIEW_SIGNER}"
        StrCpy $5 "signed by $\"$4$\", not by ${WEBVIEW_SIGNER}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; WTD_STATEACTION_CLOSE frees what the check kept.
  System::Call "*$3(i, i, p, p, i, i, i, i, p, i 2)"
  System::Call "wintrust::WinVerifyTrust(p 0, p r2, p r3) i"
  System::Free $1
  System::Free $2
  System::Free $3
  System::Free $6
  StrCpy $0 $5
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Function EnsureWebViewRuntime
  Call WebViewRuntimeVersion
  ${If} $0 != ""
    DetailPrint "Web-view runtime $0 is installed."
    Return
  ${EndIf}
  InitPluginsDir
  StrCpy $1 "$PLUGINSDIR\webview-runtime-bootstrapper.exe"
  DetailPrint "Downloading the web-view runtime's bootstrapper..."
  System::Call "urlmon::URLDownloadToFileW(p 0, w '${WEBVIEW_BOOTSTRAPPER_URL}', w r1, i 0, p 0) i .r0"
  ${If} $0 <> 0
    IntFmt $0 "0x%08X" $0
    MessageBox MB_ICONSTOP "The web-view runtime this program needs could not be downloaded ($0). Check the network connection and run the installer again." /SD IDOK
    Abort "Web-view runtime not downloaded ($0)."
  ${EndIf}
  StrCpy $0 $1
  Call VerifyVendorSignature
  ${If} $0 != ""
    Delete $1
    MessageBox MB_ICONSTOP "The downloaded web-view runtime installer was refused: $0." /SD IDOK
    Abort "Web-view runtime installer refused: $0."
  ${EndIf}
  DetailPrint "Installing the web-view runtime..."
!ifdef WEBVIEW_SILENT
  ExecWait '"$1" /silent /install' $0
!else
  ExecWait '"$1" /install' $0
!endif
  Delete $1
  ${If} $0 <> 0
    MessageBox MB_ICONSTOP "The web-view runtime could not be installed (code $0)." /SD IDOK
    Abort "Web-view runtime not installed (code $0)."
  ${EndIf}
FunctionEnd
