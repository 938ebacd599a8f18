# fish completion for varnok, the viewer: one backup file or folder.

# The paths it completes are varnok-cli's, in the file beside this one.
source (status dirname)/varnok-cli.fish

complete -c varnok -f
complete -c varnok -s h -l help -d 'Print the usage and exit'
complete -c varnok -l version -d 'Print the version and exit'
complete -c varnok -a '(__varnok_backup_paths)'
