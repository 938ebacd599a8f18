# fish completion for varnok-cli.

set -l commands find show export help
set -l filtering find show export

# Backup files (names ending in ".sms", in that letter case, as the programs list them) and the
# folders that may hold them; the viewer's completion uses it too.
function __varnok_backup_paths
    __fish_complete_path (commandline -ct) | string match -r -- '^[^\t]*(?:/|\.sms)(?:\t.*)?$'
end

complete -c varnok-cli -f
complete -c varnok-cli -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'Print the help and exit'
complete -c varnok-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'
complete -c varnok-cli -n "not __fish_seen_subcommand_from $commands" -a find -d 'List the backup files beneath each folder'
complete -c varnok-cli -n "not __fish_seen_subcommand_from $commands" -a show -d 'Decode backup files and print them'
complete -c varnok-cli -n "not __fish_seen_subcommand_from $commands" -a export -d 'Write the text export of each backup file'
complete -c varnok-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Print the help of a command'
complete -c varnok-cli -n "__fish_seen_subcommand_from help" -a 'find show export'

# The options of every command that reads messages, and the filters.
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -s h -l help -d 'Print the help and exit'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -s q -l quiet -d 'No progress line and no summary on a terminal'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -s v -l verbose -d 'Say which country numbers without a country code are of'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l since -x -d 'Messages stored at DATE or later'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l until -x -d 'Messages stored before DATE'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l contact -x -d "The sender's or the recipient's contact"
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l text -x -d "TEXT in the message's text"
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l kind -x -a 'sms mms' -d 'The kind of message'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l folder -x -d 'Messages kept in the phone folder NAME'
complete -c varnok-cli -n "__fish_seen_subcommand_from $filtering" -l region -x -a "(string match -rv '^#' < /usr/share/zoneinfo/iso3166.tab | string split -f1 \t)" -d 'Country of numbers without a country code'

complete -c varnok-cli -n "__fish_seen_subcommand_from find" -l null -d 'End each path with a NUL character'
complete -c varnok-cli -n "__fish_seen_subcommand_from find" -a '(__fish_complete_directories)'

complete -c varnok-cli -n "__fish_seen_subcommand_from show" -l format -x -a 'text json csv xml html' -d 'What to print'
complete -c varnok-cli -n "__fish_seen_subcommand_from show" -l sort -x -a 'path time' -d 'The order of the messages'
complete -c varnok-cli -n "__fish_seen_subcommand_from show" -l timezone -x -a "UTC (string match -rv '^#' < /usr/share/zoneinfo/zone1970.tab | string split -f3 \t)" -d "For xml: the zone of the phone's clock"
complete -c varnok-cli -n "__fish_seen_subcommand_from show" -l folder-type -x -a 'Inbox= Outbox= Sent= Drafts= Входящие= Исходящие= Отправленные= Черновики=' -d 'For xml and html: NAME=received, sent or draft'
complete -c varnok-cli -n "__fish_seen_subcommand_from show" -l keep-duplicates -d 'For xml and html: keep every copy of a message'

complete -c varnok-cli -n "__fish_seen_subcommand_from export" -l overwrite -d 'Replace an existing NAME.txt'
complete -c varnok-cli -n "__fish_seen_subcommand_from export" -l output-dir -x -a '(__fish_complete_directories)' -d 'Write into DIR instead'

complete -c varnok-cli -n "__fish_seen_subcommand_from show export" -a '(__varnok_backup_paths)'
