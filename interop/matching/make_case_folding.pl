#!/usr/bin/perl
# Writes interop/matching/case_folding.inc, the pairs of Unicode's simple case folding (the statuses C
# and S of CaseFolding.txt) of the Unicode version of the Perl that runs it. Run it again to
# follow a newer Unicode: perl interop/matching/make_case_folding.pl > interop/matching/case_folding.inc
use strict;
use warnings;
use Unicode::UCD qw(all_casefolds);

my $folds = all_casefolds();
print "// Unicode ", Unicode::UCD::UnicodeVersion(), "'s simple case folding (CaseFolding.txt, statuses C and S):\n";
print "// {from, to}, ascending. Written by interop/matching/make_case_folding.pl; not edited by hand.\n";
for my $point (sort { $a <=> $b } keys %$folds) {
    my $simple = $folds->{$point}{simple};
    next if $simple eq "";
    printf "{0x%04X, 0x%s},\n", $point, $simple;
}
