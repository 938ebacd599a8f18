; "Open with Varnok" for backup files: Varnok among the programs that open them, never taking the
; default from another program. SHCTX is the machine's part of the registry for an installation
; for every user, the user's own otherwise.

!macro VarnokInstallOpenWith
    WriteRegStr SHCTX "Software\Classes\Varnok.Backup" "" "p2k message backup"
    WriteRegStr SHCTX "Software\Classes\Varnok.Backup\shell\open\command" "" '"$INSTDIR\bin\varnok.exe" "%1"'
    WriteRegStr SHCTX "Software\Classes\.sms\OpenWithProgids" "Varnok.Backup" ""
    WriteRegStr SHCTX "Software\Classes\Applications\varnok.exe\SupportedTypes" ".sms" ""
    WriteRegStr SHCTX "Software\Classes\Applications\varnok.exe\shell\open\command" "" '"$INSTDIR\bin\varnok.exe" "%1"'
!macroend

!macro VarnokUninstallOpenWith
    DeleteRegValue SHCTX "Software\Classes\.sms\OpenWithProgids" "Varnok.Backup"
    DeleteRegKey /ifempty SHCTX "Software\Classes\.sms\OpenWithProgids"
    DeleteRegKey /ifempty SHCTX "Software\Classes\.sms"
    DeleteRegKey SHCTX "Software\Classes\Varnok.Backup"
    DeleteRegKey SHCTX "Software\Classes\Applications\varnok.exe"
!macroend
