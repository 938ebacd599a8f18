; The installer's pages that CPack's differ from: the licence shown for information, with Next
; rather than "I Agree", the components page with the PATH option alone (user_path.nsh), and the
; finish page's start of the viewer. Their texts are chosen in the installer's language once its
; window is made. Needs texts.nsh and
; user_path.nsh, and VarnokLicenceFile defined (cmake/packaging.cmake).

; The one option says what it does at the top of its page: no box for descriptions, which Modern
; UI takes for every components page before the first page.
!define MUI_COMPONENTSPAGE_NODESC

Var VarnokLicenceTitle
Var VarnokLicenceSubtitle
Var VarnokLicenceTop
Var VarnokLicenceBottom
Var VarnokComponentsTop

!define MUI_CUSTOMFUNCTION_GUIINIT VarnokChooseTexts
Function VarnokChooseTexts
    !insertmacro VarnokText VarnokLicenceTitle
    StrCpy $VarnokLicenceTitle $R3
    !insertmacro VarnokText VarnokLicenceSubtitle
    StrCpy $VarnokLicenceSubtitle $R3
    !insertmacro VarnokText VarnokLicenceTop
    StrCpy $VarnokLicenceTop $R3
    !insertmacro VarnokText VarnokLicenceBottom
    StrCpy $VarnokLicenceBottom $R3
    !insertmacro VarnokText VarnokComponentsTop
    StrCpy $VarnokComponentsTop $R3
    !insertmacro VarnokText VarnokPathSection
    SectionSetText ${VarnokPathSection} $R3
FunctionEnd

!macro VarnokLicencePage
    !define MUI_PAGE_HEADER_TEXT $VarnokLicenceTitle
    !define MUI_PAGE_HEADER_SUBTEXT $VarnokLicenceSubtitle
    !define MUI_LICENSEPAGE_TEXT_TOP $VarnokLicenceTop
    !define MUI_LICENSEPAGE_TEXT_BOTTOM $VarnokLicenceBottom
    !define MUI_LICENSEPAGE_BUTTON $(^NextBtn)
    !insertmacro MUI_PAGE_LICENSE "${VarnokLicenceFile}"
!macroend

!macro VarnokComponentsPage
    !define MUI_COMPONENTSPAGE_TEXT_TOP $VarnokComponentsTop
    !insertmacro MUI_PAGE_COMPONENTS
!macroend

; The finish page's "Run Varnok" (CPack's CPACK_NSIS_MUI_FINISHPAGE_RUN): Explorer starts the
; viewer, with the user's own rights. Started by the installer, which runs as administrator, it
; would run so too, and Windows would not let files be dropped on it from Explorer.
!define MUI_FINISHPAGE_RUN_FUNCTION VarnokStartViewer
Function VarnokStartViewer
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\bin\varnok.exe"'
FunctionEnd
