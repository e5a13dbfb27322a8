# fish completion for peoffset-cli, loaded from share/fish/vendor_completions.d/peoffset-cli.fish.
#   peoffset-cli [--json] [--lines] [--decimal] [--structure] [--exports] [--mapped] [--base ADDR] FILE
#                DIRECTION [VALUE...]
#   peoffset-cli [--json] [--base ADDR] FILE sections
#   peoffset-cli --files [--json] [--decimal] [--base ADDR] DIRECTION
# FILE is any file or folder: PE images come with many extensions (.exe, .dll, .sys, .efi, .ocx, none).
# Values and --base's address are numbers of the user's own: nothing is offered for them.

# What the words before the cursor leave to type: "file", "direction", "value" (after a direction),
# "sections" (after the word sections, which takes no values) or "done" (after -h, --help or --version);
# then "options-ended" after --. The options given so far follow, one a line.
function __peoffset_cli_state
    set -l words (commandline -opc)
    set -e words[1]
    set -l operands 0
    set -l options_ended 0
    set -l direction
    set -l given
    set -l skip_address 0
    for word in $words
        if test $skip_address = 1
            set skip_address 0
            continue
        end
        # "-" alone is a value (standard input); after -- every word is FILE, DIRECTION or a value.
        if test $options_ended = 0; and string match -q -- '-?*' $word
            switch $word
                case --
                    set options_ended 1
                case --base
                    set skip_address 1
                case -h --help --version
                    echo done
                    return
                case '*'
                    set -a given (string replace -r -- '=.*' '' $word)
            end
            continue
        end
        set operands (math $operands + 1)
        test $operands = 2; and set direction $word
    end
    # With --files the one operand is DIRECTION: the files are named on standard input.
    if contains -- --files $given
        test $operands = 0; and echo files-direction; or echo value
    else
        switch $operands
            case 0
                echo file
        case 1
            echo direction
            case '*'
                test "$direction" = sections; and echo sections; or echo value
        end
    end
    test $options_ended = 1; and echo options-ended
    printf '%s\n' $given
end

# Whether OPTION may come next: not after --, -h, --help or --version, not twice, not --lines,
# --decimal, --files, --structure, --exports or --mapped after sections (which reads no values), and not
# --lines with --files.
function __peoffset_cli_offers -a option
    set -l state (__peoffset_cli_state)
    contains -- $state[1] done; and return 1
    contains -- options-ended $state; and return 1
    contains -- $option $state[2..]; and return 1
    if test $state[1] = sections; and contains -- $option --lines --decimal --files --structure --exports --mapped
        return 1
    end
    # --files reads standard input line by line itself: not with --lines.
    if contains -- $option --lines --files
        if contains -- --lines $state[2..]; or contains -- --files $state[2..]
            return 1
        end
    end
    return 0
end

# Whether the word being typed is OPERAND; a word that starts with - is an option until --.
function __peoffset_cli_needs -a operand
    set -l state (__peoffset_cli_state)
    if string match -q -- '-*' (commandline -ct); and not contains -- options-ended $state
        return 1
    end
    test $state[1] = $operand
end

complete -c peoffset-cli -f
complete -c peoffset-cli -n '__peoffset_cli_offers --json' -l json -d 'one JSON object per value'
complete -c peoffset-cli -n '__peoffset_cli_offers --lines' -l lines -d 'read standard input line by line'
complete -c peoffset-cli -n '__peoffset_cli_offers --decimal' -l decimal -d 'values are decimal'
complete -c peoffset-cli -n '__peoffset_cli_offers --files' -l files -d 'each input line names its file'
complete -c peoffset-cli -n '__peoffset_cli_offers --structure' -l structure -d 'name the structure that holds each value'
complete -c peoffset-cli -n '__peoffset_cli_offers --exports' -l exports -d 'name the export before each RVA'
complete -c peoffset-cli -n '__peoffset_cli_offers --mapped' -l mapped -d 'FILE is a memory dump'
complete -c peoffset-cli -n '__peoffset_cli_offers --base' -l base -x -d 'the address the image is loaded at'
complete -c peoffset-cli -n '__peoffset_cli_offers -h' -s h -d 'the usage'
complete -c peoffset-cli -n '__peoffset_cli_offers --help' -l help -d 'the usage'
complete -c peoffset-cli -n '__peoffset_cli_offers --version' -l version -d "the program's version"
complete -c peoffset-cli -n '__peoffset_cli_needs file' -F
complete -c peoffset-cli -n '__peoffset_cli_needs direction; or __peoffset_cli_needs files-direction' -a o2a -d 'raw file offset to address'
complete -c peoffset-cli -n '__peoffset_cli_needs direction; or __peoffset_cli_needs files-direction' -a a2o -d 'address to raw file offset'
complete -c peoffset-cli -n '__peoffset_cli_needs direction; or __peoffset_cli_needs files-direction' -a o2r -d 'raw file offset to RVA'
complete -c peoffset-cli -n '__peoffset_cli_needs direction; or __peoffset_cli_needs files-direction' -a r2o -d 'RVA to raw file offset'
complete -c peoffset-cli -n '__peoffset_cli_needs direction; or __peoffset_cli_needs files-direction' -a a2r -d 'address to RVA'
complete -c peoffset-cli -n '__peoffset_cli_needs direction; or __peoffset_cli_needs files-direction' -a r2a -d 'RVA to address'
complete -c peoffset-cli -n '__peoffset_cli_needs direction' -a sections -d 'the bases and the section table'
